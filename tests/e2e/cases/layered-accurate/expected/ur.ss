################################
# The input file used: input.inp
################################
# Greens function component: Ur (radial displacement)           
#(Okada solutions subtracted; accurate mode)
# Source type: strike-slip (M12=M21=1*mue)        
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
  0.000000E+00 -0.973097E-11 -0.185320E-10 -0.204271E-10 -0.178155E-10
 0 -14 -14 -14 -14
 0 1085 1783 1759 1495
 0 1625 2680 2666 2291
 0 1930 3200 3207 2778
#################################
# the  2. source depth:
#################################
 0.150000E+05 0.436792E+11 0.426979E+11 0.291667E+04 0.100000E+19 0.100000E+20 0.500000E+00
  0.000000E+00  0.116981E-10  0.228782E-10  0.125869E-10  0.780601E-12
 0 -14 -14 -14 -14
 0 -2662 -5007 -3431 -1550
 0 -3590 -7030 -4900 -2193
 0 -3946 -7939 -5587 -2472
