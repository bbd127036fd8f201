ink document of PACKA00003 in Pack A 1.0
