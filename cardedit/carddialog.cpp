// placeholder until the card dialog lands
