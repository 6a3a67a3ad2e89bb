################################
# The input file used: input.inp
################################
# Greens function component: Stt (linear stress)                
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
  0.134225E-03  0.133266E-03  0.115568E-03  0.606248E-04  0.249504E-04
 -7 -7 -7 -8 -9
 -1562 -1576 -1189 -2912 7892
 -2340 -2364 -1807 -4787 8671
 -2777 -2810 -2169 -6159 6561
#################################
# the  2. source depth:
#################################
 0.150000E+05 0.436792E+11 0.426979E+11 0.291667E+04 0.100000E+19 0.100000E+20 0.500000E+00
 -0.144685E-03 -0.678363E-04  0.178626E-04  0.415017E-05  0.171958E-06
 -7 -7 -8 -8 -8
 3452 2278 8290 5871 2542
 4557 2775 7067 6112 2812
 4934 2823 4668 5404 2671
