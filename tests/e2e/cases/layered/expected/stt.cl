################################
# The input file used: input.inp
################################
# Greens function component: Stt (linear stress)                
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
  0.316252E-03  0.245944E-03  0.101123E-03  0.353806E-04  0.151325E-04
 -7 -7 -7 -8 -8
 -2802 -2226 -571 -392 -498
 -4310 -3435 -913 -793 -809
 -5181 -4143 -1141 -1208 -1029
#################################
# the  2. source depth:
#################################
 0.150000E+05 0.436792E+11 0.426979E+11 0.291667E+04 0.100000E+19 0.100000E+20 0.500000E+00
  0.456246E-03  0.309537E-03  0.170371E-04 -0.131124E-04 -0.387415E-06
 -6 -6 -7 -8 -9
 -941 -654 -634 1594 772
 -1404 -977 -955 2422 1852
 -1651 -1149 -1149 2834 2663
