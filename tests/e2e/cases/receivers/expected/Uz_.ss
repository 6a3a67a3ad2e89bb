################################
# The input file used: input.inp
################################
# Greens function component: Uz (vertical displacement)         
#(Okada solutions subtracted)
# Source type: strike-slip (M12=M21=1*mue)        
# Observation distance sampling:
#    nr        r1[m]        r2[m]  samp_ratio
      1  0.250000E+05  0.250000E+05    1.0000
# Uniform obs. site parameters:
#    depth[m]       la[Pa]       mu[Pa]  rho[kg/m^3]    etk[Pa*s]    etm[Pa*s]     alpha
 0.000000E+00 0.409625E+11 0.407812E+11 0.290000E+04 0.200000E+19 0.100000E+20 0.800000E+00
# Source depth sampling:
#   nzs       zs1[m]       zs2[m]
      1  0.800000D+04  0.800000D+04
# Time sampling:
#    nt        t-window[s]
      5  0.3153600000000000E+09
# Data in each source depth block
# ===============================
# Line 1: source layer parameters
#  s_depth, la, mu, rho, etk, etm, alpha
# Line 2: coseismic responses (f(ir,it=1),ir=1,nr)
# Line 3: (idec(ir),ir=1,nr)(decimal exponents for postseismic responses)
# Line 4: (f(ir,it=2),ir=1,nr)
# Line 5: (f(ir,it=3),ir=1,nr)
#  ...
#################################
# the  1. source depth:
#################################
 0.800000E+04 0.409625E+11 0.407812E+11 0.290000E+04 0.200000E+19 0.100000E+20 0.800000E+00
 -0.444801E-25
 -14
 -2445
 -3367
 -4106
 -4699
