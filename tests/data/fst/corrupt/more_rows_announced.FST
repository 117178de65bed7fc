|
,
2
ODD
BZL
500
1|1
2|1
