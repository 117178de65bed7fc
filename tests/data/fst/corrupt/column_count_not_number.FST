|
,
three
ODD
1
1
