ink document of PACKA20001 in Pack A 2.0
