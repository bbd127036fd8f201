ink document of PACKA00002 in Pack A 1.0
