a = 3
x = a * 2 + (GOSUB 100)
s = MID "hello" 2 3
PRINT s LEN s
END
100: RETURN 10
