################################
# The input file used: input.inp
################################
# Greens function component: Uz (vertical displacement)         
#(Okada solutions subtracted; accurate mode)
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
 -0.560050E-10 -0.482195E-10 -0.247857E-10 -0.952515E-11 -0.347311E-11
 -14 -14 -15 -15 -15
 3843 2881 1240 -5993 -1927
 5986 4536 3493 -8367 -2885
 7357 5634 6254 -9004 -3362
#################################
# the  2. source depth:
#################################
 0.150000E+05 0.436792E+11 0.426979E+11 0.291667E+04 0.100000E+19 0.100000E+20 0.500000E+00
 -0.738608E-10 -0.500869E-10 -0.257448E-11  0.374135E-11  0.823574E-13
 -13 -13 -14 -15 -15
 1437 1001 1166 -1129 2237
 2150 1503 1868 -1774 2800
 2542 1783 2324 -2248 2792
