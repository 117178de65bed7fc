Katastry
1
KOD
|
99
1
