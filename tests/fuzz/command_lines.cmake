vrk_fuzz(command_lines command_lines.cpp DEPS results_core vrkcal_core vrkauto_core dspburn_core)
