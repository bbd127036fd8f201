ink document of PACKB00001 in Pack B 1.0
