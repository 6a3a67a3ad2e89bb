################################
# The input file used: my-run.inp
################################
# Greens function component: Uz (vertical displacement)         
#(Okada solutions subtracted; accurate mode)
# Source type: strike-slip (M12=M21=1*mue)        
# Observation distance sampling:
#    nr        r1[m]        r2[m]  samp_ratio
      3  0.000000E+00  0.400000E+05    3.0000
# Uniform obs. site parameters:
#    depth[m]       la[Pa]       mu[Pa]  rho[kg/m^3]    etk[Pa*s]    etm[Pa*s]     alpha
 0.000000E+00 0.300000E+11 0.300000E+11 0.270000E+04 0.000000E+00 0.000000E+00 0.100000E+01
# Source depth sampling:
#   nzs       zs1[m]       zs2[m]
      2  0.250000D+04  0.750000D+04
# Time sampling:
#    nt        t-window[s]
      4  0.3000000000000000E+08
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
 0.250000E+04 0.300000E+11 0.300000E+11 0.270000E+04 0.000000E+00 0.100000E+20 0.100000E+01
 -0.123457E-10  0.500000E-11  0.330000-100
 -15 -15 -17
 -2100 1000 2000
 -3500 1600 3100
 -4200 1900 3700
#################################
# the  2. source depth:
#################################
 0.750000E+04 0.300000E+11 0.300000E+11 0.270000E+04 0.000000E+00 0.100000E+20 0.100000E+01
  0.100000E+01 ************** -0.250000E-29
 0 -30 4
 0 12345 -1
 0 -980 2
 0 7 99999
