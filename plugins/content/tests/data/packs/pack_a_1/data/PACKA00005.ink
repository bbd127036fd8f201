ink document of PACKA00005 in Pack A 1.0
