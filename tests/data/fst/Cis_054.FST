Lesn¡ci
2
KOD
JMENO
|
2
1|Nov k
2|Dvoý k
