// The shell's page API; written with the framework.
