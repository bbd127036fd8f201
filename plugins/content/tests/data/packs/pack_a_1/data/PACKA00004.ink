ink document of PACKA00004 in Pack A 1.0
