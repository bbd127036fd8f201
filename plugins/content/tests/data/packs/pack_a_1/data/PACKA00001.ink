ink document of PACKA00001 in Pack A 1.0
