$ The same cube with its grid points in large field format (GRID* over two lines).
BEGIN BULK
GRID*   1                               0.000000E+00    0.000000E+00    *G0     
*G0     0.000000E+00    
GRID   *2                               1.000000E+00    0.000000E+00    *G1     
*G1     0.000000E+00    
GRID*   3                               1.000000E+00    1.000000E+00    *G2     
*G2     0.000000E+00    
grid*   4                               0.000000E+00    1.000000E+00    *G3     
*G3     0.000000E+00    
GRID*   5                               0.000000E+00    0.000000E+00    *G4     
*G4     1.000000E+00    
GRID   *6                               1.000000E+00    0.000000E+00    *G5     
*G5     1.000000E+00    
GRID*   7                               1.000000E+00    1.000000E+00    *G6     
*G6     1.000000E+00    
grid*   010                             0.000000E+00    1.000000E+00    *G7     
*G7     1.000000E+00    
$ elements
CQUAD4  1       1       1       4       3       2       
CQUAD4  3       1       1       2       6       5       
CQUAD4  4       1       3       4       10      7       
CQUAD4  5       1       1       5       10      4       
CQUAD4  6       1       2       3       7       6       
CTRIA3  7       1       5       6       7       
CTRIA3  8       1       5       7       10      
ENDDATA
