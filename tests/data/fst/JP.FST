|
,
5
ODD
DIL
POR
JP
JP_VYUZ
1
1|a||1|Cesta ý
