// The empty Windows program that the Wine benchmark times against.
int main(void)
{
	return 0;
}
