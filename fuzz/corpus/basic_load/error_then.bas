IF x == 1 THEN 10
