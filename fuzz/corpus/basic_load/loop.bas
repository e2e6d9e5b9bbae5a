10: x = 1
FOR i = 1 TO 5 STEP 2
PRINT "i=" i " x=" x * 2
NEXT i
IF x < 3 THEN x = x + 1 ; GOTO 10
Sleep 250
END
