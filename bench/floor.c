// The Wine benchmark's floor: sumprod's dialogue at its plainest, with scanf
// and printf and no clear.
#include <stdio.h>

int main(void)
{
	int num1 = 0, num2 = 0;
	printf("Enter Number1 : ");
	fflush(stdout);
	scanf("%d", &num1);
	printf("Enter Number2 : ");
	fflush(stdout);
	scanf("%d", &num2);
	printf("sum = %d\n", num1 + num2);
	printf("Multi of SUM = %d\n", num1 * num2);
	return 0;
}
