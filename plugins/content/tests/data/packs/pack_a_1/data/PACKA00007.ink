ink document of PACKA00007 in Pack A 1.0
