vrk_fuzz(vrkwin_ini vrkwin_ini.cpp DEPS link)
