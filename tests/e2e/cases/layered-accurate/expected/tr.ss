################################
# The input file used: input.inp
################################
# Greens function component: Tr (tilt -dUr/dz)                  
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
  0.000000E+00 -0.635055E-15 -0.618870E-15 -0.622481E-17  0.143333E-15
 0 -18 -19 -19 -19
 0 958 1884 -4713 -2044
 0 1453 3199 -6858 -3178
 0 1737 4248 -7821 -3873
#################################
# the  2. source depth:
#################################
 0.150000E+05 0.436792E+11 0.426979E+11 0.291667E+04 0.100000E+19 0.100000E+20 0.500000E+00
  0.000000E+00 -0.114260E-14  0.741596E-15  0.291156E-15 -0.827510E-16
 0 -18 -18 -19 -19
 0 1225 -1532 -3098 2925
 0 2303 -2128 -5999 3374
 0 3033 -2393 -8040 3263
