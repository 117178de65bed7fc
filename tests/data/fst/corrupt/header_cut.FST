|
,
9
ODD
