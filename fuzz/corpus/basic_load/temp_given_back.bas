a = 3
x = a * 2 + (GOSUB 100)/s = MID e"hllo" 2 3
PRINT S LEN s
END
100: RETURN 10
