$ Unit cube in small field format: elements first, then the grid points.
BEGIN BULK
CQUAD4  1       1       1       4       3       2       
cquad4  3       1       1       2       6       5       
CQUAD4  4       1       3       4       10      7       
cquad4  5       1       1       5       10      4       
CQUAD4  6       1       2       3       7       6       

CTRIA3  7       1       5       6       7       
+       continuation line of nothing
$ the grid points
grid    1
GRID    2               1.0     0.      0.      
GRID    3               1.0     1.0     0.      
grid    4                       1.0     0.      
GRID    5               0.      0.      1.0     
GRID    6               1.0     0.      1.0     
grid    7               1.0     1.0     1.0     
GRID    010             0.      1.0     1.0     
ENDDATA
$ cards after ENDDATA are still read
ctria3  8       1       5       7       10      
