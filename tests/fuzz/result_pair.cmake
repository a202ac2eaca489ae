vrk_fuzz(result_pair result_pair.cpp DEPS results_core)
