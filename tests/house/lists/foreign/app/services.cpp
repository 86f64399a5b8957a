// Services of the fixture application.
