vrk_fuzz(boot_monitor boot_monitor.cpp DEPS dspburn_core)
