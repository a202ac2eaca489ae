vrk_fuzz(mask_list mask_list.cpp DEPS settings_core)
