ink document of A1B2C3D4E5 in Pack A 2.0
