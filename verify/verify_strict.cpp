// placeholder, filled in by the strict-check and renumbering work
