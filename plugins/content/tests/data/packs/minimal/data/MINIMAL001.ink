ink document of MINIMAL001
