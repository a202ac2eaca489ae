vrk_fuzz(sim_scenario sim_scenario.cpp DEPS sim_engine)
