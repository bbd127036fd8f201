ink document of SHARED0001 in Pack B 1.0
