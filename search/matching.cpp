// placeholder until the search room lands
