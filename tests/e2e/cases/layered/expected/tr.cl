################################
# The input file used: input.inp
################################
# Greens function component: Tr (tilt -dUr/dz)                  
#(Okada solutions subtracted)
# Source type: clvd (M33=1*mue, M11=M22=-M33/2)   
# Observation distance sampling:
#    nr        r1[m]        r2[m]  samp_ratio
      5  0.000000E+00  0.400000E+05    3.0000
# Uniform obs. site parameters:
#    depth[m]       la[Pa]       mu[Pa]  rho[kg/m^3]    etk[Pa*s]    etm[Pa*s]     alpha
 0.000000E+00 0.325534E+11 0.323233E+11 0.270000E+04 0.000000E+00 0.000000E+00 0.100000E+01
# Source depth sampling:
#   nzs       zs1[m]       zs2[m]
      2  0.500000D+04  0.150000D+05
# Time sampling:
#    nt        t-window[s]
      4  0.4320000000000000E+08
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
 0.500000E+04 0.325534E+11 0.323233E+11 0.270000E+04 0.000000E+00 0.000000E+00 0.100000E+01
  0.000000E+00  0.210613E-14  0.217031E-14  0.685118E-15  0.235611E-15
 0 -18 -18 -19 -19
 0 -2882 -2130 1819 2074
 0 -4412 -3321 2032 2966
 0 -5271 -4040 1474 3236
#################################
# the  2. source depth:
#################################
 0.150000E+05 0.436792E+11 0.426979E+11 0.291667E+04 0.100000E+19 0.100000E+20 0.500000E+00
  0.000000E+00  0.579618E-14  0.260800E-14 -0.236356E-15 -0.140362E-15
 0 -17 -18 -19 -20
 0 -1112 -5138 2932 1873
 0 -1670 -7826 3464 3749
 0 -1969 -9342 3213 5675
