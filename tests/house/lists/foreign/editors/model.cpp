// A model of the fixture editors.
