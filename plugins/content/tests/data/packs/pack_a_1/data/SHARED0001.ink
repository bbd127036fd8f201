ink document of SHARED0001 in Pack A 1.0
