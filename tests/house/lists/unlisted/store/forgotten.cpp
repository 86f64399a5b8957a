// A file its folder forgot to name.
