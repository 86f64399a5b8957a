// A dialog of the fixture link.
