PRINT "unterminated
