ink document of PACKA00008 in Pack A 1.0
