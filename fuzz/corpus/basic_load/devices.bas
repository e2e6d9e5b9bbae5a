t = SetTimer 5
20: IF TimedOut t = 0 THEN 20
SetOn "Lamp"
TimedDevCtrlOff "Hall" 2 30
v = DevCtrlValue 1 1
SetGrpOn "lights"
