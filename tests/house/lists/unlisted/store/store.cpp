// Part of the fixture store.
