ink document of PACKA00006 in Pack A 1.0
